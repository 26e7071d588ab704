// ulvax-skytex OUTPUT_DIR: writes the mist and star-field textures as ".tex"
// files (A8R8G8B8 with a full mip chain) under OUTPUT_DIR, at their game paths.
#include "sky_images.h"
#include "tex_set.h"

int main(int argc, char** argv) { return RunTexImageTool("ulvax-skytex", argc, argv, DrawSkyImages); }
