/*
 * Hands the command line to RunProgram, with no started callback, and exits with its result.
 */
#include "Program.h"

int main(int argc, char* argv[])
{
    return RunProgram(argc, argv);
}
