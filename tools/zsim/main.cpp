// zsim: a simulated Zemlo server debuggee.
#include <iostream>
#include <string>
#include <vector>

#include "tools/zsim/cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return zsim::RunZsim(arguments, std::cout, std::cerr);
}
