#pragma once
// The folders a benchmark reads: the source tree (the data set's text files) and the build's
// generated data (textures, meshes). Only bench_paths.cpp is compiled with their absolute paths, so
// the benchmarks themselves compile alike in every clone and the compiler cache serves them to any.

namespace ulvax::bench {

const char* SourceDir();
const char* GeneratedDataDir();

}  // namespace ulvax::bench
