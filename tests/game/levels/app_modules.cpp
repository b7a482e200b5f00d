// The app's registration list, compiled into this test so that the levels resolve exactly the
// names the game resolves (the list grows as modules arrive; a copy here would fall behind).
#include "app/modules.cpp"  // NOLINT(bugprone-suspicious-include)
