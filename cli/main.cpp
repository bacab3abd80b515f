// kdtool: the quasi-disk image editor's operations from the shell.
#include <cstdio>

#include "cli/kdtool.h"

int main(int argc, char** argv) { return kdtool::Main(argc, argv, stdout, stderr); }
