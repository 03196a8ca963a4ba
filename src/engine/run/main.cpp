#include "EngineRun.h"

#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    return engine::runEngine(std::vector<std::string>(argv + 1, argv + argc));
}
