#include "i_wait.h"

#include <thread>

TwaitMan* waitMan = nullptr;

namespace {
// Static initialisation runs on the thread that later runs main() and the event loop.
const std::thread::id mainThread = std::this_thread::get_id();
}

TwaitMan* currentWaitMan()
{
    return std::this_thread::get_id() == mainThread ? waitMan : nullptr;
}
