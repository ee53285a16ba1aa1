// leksotron-convert: the teacher's companion to the trainer, which itself takes no options.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "convert/Cli.h"
#include "locale/Messages.h"

int main(int argc, char** argv) {
  std::error_code ec;
  lk::useMessagesOfTheEnvironment(std::filesystem::read_symlink("/proc/self/exe", ec));
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = lk::convert::runConvert(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : lk::convert::kExitRefused;
}
