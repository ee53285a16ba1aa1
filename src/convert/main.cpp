// leksotron-convert: the teacher's companion to the trainer, which itself takes no options.
#include <iostream>
#include <string>
#include <vector>

#include "convert/Cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = lk::convert::runConvert(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : lk::convert::kExitRefused;
}
