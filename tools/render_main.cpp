// Renders charts from the command line through the same steps as the window's "Prepocitaj":
// a fresh template copy, the request read and validated, then one chart per month.
#include "tools/render_program.h"

int main(int argc, char** argv) {
    return bio::RenderProgram(argc, argv, bio::ProcessIo());
}
