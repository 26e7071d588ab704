// ulvax-planck OUTPUT: writes the Planck colour table "universe\engine\planck.col" of our data set.
//
// Entry i holds the colour of a black body at i x 10 kelvin (the engine's temperature x is kelvin /
// 10000, and the table is indexed by x x 1000): 1500 entries of red, green, blue as little-endian 32-bit
// floats, 18000 bytes, no header.
//
// Each colour is the black body's spectrum (Planck's law) weighted by the CIE 1931 colour matching
// functions (the multi-lobe Gaussian fit of Wyman, Sloan and Shirley, 2013) over 380..780 nm, turned
// from XYZ into linear sRGB, clipped to the gamut, scaled so that its largest channel is 1 and encoded
// with the sRGB transfer curve. It is then dimmed by the fourth root of its luminance relative to a
// body at 3000 K (never brightened), so cooling embers fade from white through orange and red to black.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kEntries = 1500;
constexpr double kKelvinPerEntry = 10.0;
constexpr double kReferenceKelvin = 3000.0;

double Lobe(double lambda, double mu, double s1, double s2)
{
    double t = (lambda - mu) / (lambda < mu ? s1 : s2);
    return std::exp(-0.5 * t * t);
}

void MatchingFunctions(double lambda, double& x, double& y, double& z)
{
    x = 1.056 * Lobe(lambda, 599.8, 37.9, 31.0) + 0.362 * Lobe(lambda, 442.0, 16.0, 26.7) -
        0.065 * Lobe(lambda, 501.1, 20.4, 26.2);
    y = 0.821 * Lobe(lambda, 568.8, 46.9, 40.5) + 0.286 * Lobe(lambda, 530.9, 16.3, 31.1);
    z = 1.217 * Lobe(lambda, 437.0, 11.8, 36.0) + 0.681 * Lobe(lambda, 459.0, 26.0, 13.8);
}

// Spectral radiance of a black body (W / (sr m^3)) at a wavelength in nanometres.
double Planck(double nanometres, double kelvin)
{
    constexpr double h = 6.62607015e-34, c = 2.99792458e8, k = 1.380649e-23;
    double lambda = nanometres * 1e-9;
    double e = h * c / (lambda * k * kelvin);
    if (e > 700.0)
        return 0.0;  // exp would overflow; the radiance is 0 in double anyway
    return 2.0 * h * c * c / (std::pow(lambda, 5.0) * (std::exp(e) - 1.0));
}

void BlackBodyXYZ(double kelvin, double& X, double& Y, double& Z)
{
    X = Y = Z = 0.0;
    if (kelvin <= 0.0)
        return;
    for (int nm = 380; nm <= 780; ++nm) {
        double b = Planck(nm, kelvin), x, y, z;
        MatchingFunctions(nm, x, y, z);
        X += b * x;
        Y += b * y;
        Z += b * z;
    }
}

double EncodeSrgb(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

void BlackBodyColor(double kelvin, double referenceY, float rgb[3])
{
    double X, Y, Z;
    BlackBodyXYZ(kelvin, X, Y, Z);
    double c[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                   0.0557 * X - 0.2040 * Y + 1.0570 * Z};
    double top = 0.0;
    for (double& v : c) {
        if (v < 0.0)
            v = 0.0;
        if (v > top)
            top = v;
    }
    if (!(top > 0.0) || !(Y > 0.0)) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    double brightness = std::fmin(1.0, std::pow(Y / referenceY, 0.25));
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<float>(EncodeSrgb(c[i] / top) * brightness);
}

void PutFloat(unsigned char* out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<unsigned char>(bits >> (8 * k));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ulvax-planck OUTPUT\n");
        return 2;
    }
    double X, refY, Z;
    BlackBodyXYZ(kReferenceKelvin, X, refY, Z);
    static unsigned char bytes[kEntries * 12];
    for (int i = 0; i < kEntries; ++i) {
        float rgb[3];
        BlackBodyColor(i * kKelvinPerEntry, refY, rgb);
        for (int c = 0; c < 3; ++c)
            PutFloat(bytes + i * 12 + c * 4, rgb[c]);
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "ulvax-planck: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
