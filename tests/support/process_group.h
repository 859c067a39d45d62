// The processes of a process group that still live, from Linux's /proc: for the tests that a launched
// program's whole group ends with it. A killed process stays a zombie until it is reaped; it counts as
// gone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zjdwp::test {

inline std::vector<pid_t> LivingMembers(pid_t group) {
    std::vector<pid_t> living;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::stringstream read;
        read << file.rdbuf();
        const std::string stat = read.str();
        // pid (comm) state ppid pgrp ...: the command may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long parent = 0, pgrp = 0;
        fields >> state >> parent >> pgrp;
        if (pgrp == group && state != "Z" && state != "X")
            living.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return living;
}

// Whether the group is gone within the bound: its members may take a moment to die once killed.
inline bool GroupEnds(pid_t group, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!LivingMembers(group).empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace zjdwp::test
