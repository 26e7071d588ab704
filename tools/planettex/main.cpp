// ulvax-planettex OUTPUT_DIR: writes the planet surfaces (with their night and bump maps), the ring
// textures and the specular spot as ".tex" files (A8R8G8B8 with a full mip chain) under OUTPUT_DIR.
#include "planet_images.h"
#include "tex_set.h"

int main(int argc, char** argv) { return RunTexImageTool("ulvax-planettex", argc, argv, DrawPlanetImages); }
