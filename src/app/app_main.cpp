#include "app/app_main.h"

#include <string>
#include <vector>

#include "app/startup.h"

namespace lw {

int appMain(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return runProgram(args);
}

}  // namespace lw
