// Quobex 2: a falling-block puzzle game.
#include "app/shell.h"

int main() { return runProgram(); }
