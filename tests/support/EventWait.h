// How long a test waits for something the program does (a window shown, a timer fired, a
// process started or ended) before it calls it a failure. Tests wait for the event itself;
// this bound only ends a test that would otherwise hang, so it is far beyond what the slowest
// loaded machine needs, under the sanitizers, and never what a passing run waits.
#pragma once

constexpr int kEventWait = 300000;
