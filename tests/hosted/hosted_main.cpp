// The hosted test program: `hosted_tests GROUP` runs one group of tests
// against the real Grafolin.dll.
#include "check.h"

int main(int argc, char** argv) { return hosted::runTests(argc, argv); }
