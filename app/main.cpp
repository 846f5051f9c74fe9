// Quobex 2: a falling-block puzzle game.
#include "app/program.h"

int main() { return runProgram(); }
