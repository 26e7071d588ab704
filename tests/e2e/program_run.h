#pragma once
// What the end-to-end runs share: a copy of a built program in a scratch folder with the data pack
// beside it, starting it with changes to the environment, waiting for it within a time-out, the
// environment of a headless run, and reading and writing its files.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_paths.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

inline constexpr int TimedOut = -1000;

struct ProgramCopy {
    fs::path folder;  // the folder of the program's copy
    fs::path program;
};

// A copy of the built program (hard-linked when possible) with the data pack beside it.
inline ProgramCopy PrepareRun(const std::string& scratch, const char* programName)
{
    ProgramCopy r;
    r.folder = ulvax::test::ScratchDir(scratch);
    const fs::path bin = ulvax::test::BinaryDir() / "bin";
    r.program = r.folder / programName;
    std::error_code ec;
    fs::create_hard_link(bin / programName, r.program, ec);
    if (ec)
        fs::copy_file(bin / programName, r.program, ec);
    EXPECT_FALSE(ec) << "cannot place " << programName << ": " << ec.message();
    if (fs::exists(bin / "ulvax_00.dat")) {
        fs::create_hard_link(bin / "ulvax_00.dat", r.folder / "ulvax_00.dat", ec);
        if (ec)
            fs::copy_file(bin / "ulvax_00.dat", r.folder / "ulvax_00.dat", ec);
    }
    return r;
}

// Starts the program with the arguments and the environment changes ("NAME=value" sets, "NAME"
// alone removes); the process ID, or -1.
inline pid_t SpawnProgram(const ProgramCopy& r, const std::vector<std::string>& args,
                          const std::vector<std::string>& envChanges, int stdinFd = -1)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& change : envChanges) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStore{r.program.string()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program's standard input, when given, is that descriptor (a terminal's typed lines).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, r.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits at most timeoutSeconds for the process and returns its exit code (TimedOut when it had to
// be killed, 128 + signal when a signal ended it).
inline int WaitProgram(pid_t pid, int timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The address sanitizer's settings of the programs a run starts: the caller's, then a smaller quarantine
// of freed memory, no return of free memory to the system and allocation stacks of ten calls. The
// software renderer allocates and frees large blocks every frame; with the defaults a battle run took
// half as long again, keeping 256 MB of them in quarantine, mapping and unmapping them and recording
// their 30-call stacks. Every kind of error is still looked for; a freed block is reused sooner, so a
// late use of it may go unseen, and a report names the ten innermost calls of an allocation.
inline std::string ProgramSanitizerOptions()
{
    const char* own = std::getenv("ASAN_OPTIONS");
    std::string options = own && *own ? std::string(own) + ":" : std::string();
    return options + "quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1:malloc_context_size=10";
}

// The environment of a headless run: no display, no sound device, boxes to stderr, private settings
// and a private data folder (saved games).
inline std::vector<std::string> Headless(const ProgramCopy& r, int closeAfterFrames)
{
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",
                                    "SDL_AUDIODRIVER=dummy",
                                    "ULVAX_HEADLESS=1",
                                    "ULVAX_SETTINGS=" + (r.folder / "settings.ini").string(),
                                    "XDG_DATA_HOME=" + (r.folder / "data-home").string(),
                                    "ASAN_OPTIONS=" + ProgramSanitizerOptions()};
    if (closeAfterFrames > 0)
        env.push_back("ULVAX_CLOSE_AFTER_FRAMES=" + std::to_string(closeAfterFrames));
    else
        env.push_back("ULVAX_CLOSE_AFTER_FRAMES");
    return env;
}

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace e2e
