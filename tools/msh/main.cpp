// ulvax-msh: writes the meshes of our data set as ".msh" files, and checks ".msh" files.
//   ulvax-msh build OUTDIR     every model into OUTDIR/<game path>.msh (game paths use "\")
//   ulvax-msh list             the models' game paths
//   ulvax-msh check FILE...    reads each file with the engine's checked reader and prints its counts
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "models.h"
#include "tool_files.h"

namespace {

int Build(const std::filesystem::path& folder)
{
    std::string why;
    if (!toolfiles::CheckOutputFolder(folder, why)) {
        std::fprintf(stderr, "ulvax-msh: cannot write into %s: %s\n", folder.string().c_str(), why.c_str());
        return 1;
    }
    for (const mshbuild::Model& model : mshbuild::Models()) {
        std::string relative = model.Path;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        const std::filesystem::path out = folder / (relative + ".msh");
        std::vector<uint8_t> bytes;
        std::string error;
        if (!msh::Write(model.Build(), bytes, &error)) {
            std::fprintf(stderr, "ulvax-msh: %s: %s\n", model.Path, error.c_str());
            return 1;
        }
        if (!toolfiles::MakeFolder(out.parent_path(), why) || !toolfiles::WriteWhole(out, bytes, why)) {
            std::fprintf(stderr, "ulvax-msh: cannot write %s: %s\n", out.string().c_str(), why.c_str());
            return 1;
        }
    }
    return 0;
}

// Each file refused is named on stderr with the reason; the counts of those read go to stdout.
int Check(int count, char** files)
{
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes;
        msh::File mesh;
        std::string error;
        if (!toolfiles::ReadWhole(files[i], bytes, error) || !msh::Read(bytes.data(), bytes.size(), mesh, &error)) {
            std::fprintf(stderr, "ulvax-msh: %s: refused: %s\n", files[i], error.c_str());
            ++failures;
            continue;
        }
        size_t parts = 0, stages = 0, faces = 0;
        for (const msh::Object& o : mesh.Objects) {
            parts += o.Parts.size();
            faces += o.Faces.size();
            for (const msh::Part& p : o.Parts)
                stages += p.Stages.size();
        }
        std::printf("%s: %zu vertices, %zu indices, %zu objects, %zu parts, %zu stages, %zu shadow faces, %zu frames, "
                    "%zu sequences\n",
                    files[i], mesh.Vertices.size(), mesh.Indices.size(), mesh.Objects.size(), parts, stages, faces,
                    mesh.Frames.size(), mesh.Sequences.size());
    }
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "build") == 0)
        return Build(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (const mshbuild::Model& model : mshbuild::Models())
            std::printf("%s\n", model.Path);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "check") == 0)
        return Check(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: ulvax-msh build OUTDIR | list | check FILE...\n");
    return 2;
}
