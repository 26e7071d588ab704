#pragma once
// Running a built tool from a test: its exit code and what it printed, and the small file helpers the
// tools' suites share.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_paths.h"

namespace tool_test {

struct ToolRun {
    int Code;  // the exit code; -1 when the tool did not exit (a signal ended it)
    std::string Out;
    std::string Err;
};

inline std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Spit(const std::filesystem::path& p, const std::string& s)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// A path quoted for the shell.
inline std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Runs the built program (bin/<program>) with args (quoted for the shell); what it prints goes through
// "<capture>.stdout" and "<capture>.stderr", which are removed afterwards.
inline ToolRun RunTool(const std::string& program, const std::string& args, const std::filesystem::path& capture)
{
    const std::filesystem::path out = capture.string() + ".stdout", err = capture.string() + ".stderr";
    const std::string command =
        Q(ulvax::test::BinaryDir() / "bin" / program) + " " + args + " >" + Q(out) + " 2>" + Q(err);
    const int status = std::system(command.c_str());
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

}  // namespace tool_test
