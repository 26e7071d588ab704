// ulvax-flaretex OUTPUT_DIR: writes the flare textures and the built-in animated textures as ".tex"
// files (A8R8G8B8 with a full mip chain) under OUTPUT_DIR, at their game paths.
#include "flare_images.h"
#include "tex_set.h"

int main(int argc, char** argv) { return RunTexImageTool("ulvax-flaretex", argc, argv, DrawFlareImages); }
