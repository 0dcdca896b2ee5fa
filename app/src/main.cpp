/*
 * Hands the arguments to run, which ends the process itself.
 */
#include "run.hpp"

int main(int argc, char** argv) { dodozir_avezedi_vid::run(argc, argv); }
