// What every exported entry point is declared with. Hosts may call with the
// stack aligned to 4 bytes only; the core's doubles must not assume more.
#pragma once

#define GRAFOLIN_ENTRY __attribute__((force_align_arg_pointer))
