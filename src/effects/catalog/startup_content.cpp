#include "effects/catalog/startup_content.h"

#include <cmath>

#include "base/format.h"

namespace lw {

namespace {

struct DemoSource {
  const char* name;
  const char* desc;
};

// Source rows in list order; the category is the row's tens (rows 1-10 category 0, and so on).
constexpr DemoSource kDemoSources[50] = {
    {"Voxel Global Illumination", "Multi-bounce room-color irradiance bouncing off 3D depth surfaces."},
    {"Signed-Distance Caustics", "Bright caustic networks refracted through a distance-field water plane."},
    {"Path-Traced Portal", "A glowing doorway whose inside is lit by a few bounces of traced light."},
    {"Subsurface Wax & Jade", "Light soaking into wax and jade, glowing softly where the room is thin."},
    {"Microfacet Anisotropic Brushed Metal", "Stretched highlights sliding across brushed metal grooves."},
    {"Ambient Occlusion Cavities", "Corners and creases of the room darkened by their own occlusion."},
    {"Volumetric God-Ray Cathedral", "Shafts of light streaming through dusty air from high windows."},
    {"Parallax Occlusion Relief", "Carved relief that shifts with depth as if cut into the wall."},
    {"Radiosity Color Bleed", "Coloured light bleeding from one surface onto its neighbours."},
    {"Ray-Marched Fractal Menger", "An endless Menger sponge marched in depth behind the surface."},
    {"Quantum Wavefunction Collapse", "Probability clouds that shimmer and snap into sharp states."},
    {"Neural Radiance Field Grid", "A glowing sample grid reconstructing the room from many views."},
    {"Diffusion Denoising Sweep", "Noise sweeping away step by step to reveal a clean image."},
    {"Eigenmode Harmonic Membrane", "A drum skin ringing in its standing-wave modes."},
    {"Spin-Glass Magnetic Lattice", "Tiny magnets flipping in frustrated, flickering domains."},
    {"Transformer Attention Beams", "Beams linking tokens of light that attend to each other."},
    {"Gaussian Splat Shimmer", "Soft overlapping splats that shimmer into a scene."},
    {"Topological Berry Phase", "Arrows winding around a loop and coming back turned."},
    {"Cellular Neural Automaton", "A living grid of cells growing by learned local rules."},
    {"Quantum Entanglement Mirrors", "Paired sparks mirroring each other across the room."},
    {"LiDAR Point-Cloud Sweep", "A scanning line painting the room as a cloud of points."},
    {"Thin-Film Soap-Bubble Prism", "Swirling rainbow interference of a soap film."},
    {"Volumetric Fog Stratification", "Layers of fog settling at different heights of the room."},
    {"Chromatic Dispersion Glass", "White light splitting into colours through thick glass."},
    {"Hologram Scan-Interference", "Scanlines and interference fringes of a flickering hologram."},
    {"Aurora Magnetosphere", "Curtains of aurora rippling along magnetic field lines."},
    {"Laser Vector Oscilloscope", "Bright vector traces drawn by a laser on a dark screen."},
    {"Fresnel X-Ray Blueprint", "Edges glowing like an x-ray blueprint of the room."},
    {"Bioluminescent Deep-Sea Plume", "A plume of glowing plankton rising through dark water."},
    {"Solar Corona Flare", "Magnetic loops and flares erupting from a blazing corona."},
    {"Navier-Stokes Curl Advection", "Dye swirling in a curling, incompressible flow."},
    {"Reaction-Diffusion Coral", "Coral-like patterns growing from two reacting chemicals."},
    {"Ferrofluid Magnetic Spikes", "A black fluid rising into spikes under a moving magnet."},
    {"Voronoi Shatter Glass", "A pane cracking into glowing Voronoi shards."},
    {"Thermal Infrared Convection", "Heat rising in false-colour convection plumes."},
    {"Sand-Dune Aeolian Ripples", "Wind-driven ripples creeping across dunes of sand."},
    {"Superfluid Vortex Lattice", "A rotating fluid settling into a lattice of vortices."},
    {"Electrostatic Lightning Arcs", "Branching arcs leaping between charged points."},
    {"Molten Magma Crust", "A cooling crust cracking over glowing molten rock."},
    {"Zero-G Liquid Mercury", "Blobs of mercury wobbling and merging without gravity."},
    {"Zever 5.1.2 Acoustic Sonar", "Sonar rings sweeping the room like sound in a surround bed."},
    {"FFT Harmonic Waterfall", "A scrolling waterfall of the sound's spectrum."},
    {"Cyberpunk HUD Telemetry", "Neon readouts and gauges framing the room."},
    {"Glitch-Matrix Chromatic Slice", "Slices of the picture sliding apart in split colours."},
    {"Synthwave Horizon Grid", "A neon grid racing towards a setting sun."},
    {"BPM Phase-Locked Strobe-Free", "Soft pulses locked to the beat without any strobe."},
    {"Sub-Bass Seismic Shockwave", "Shockwaves rolling out from the floor with the bass."},
    {"Neural Audio Equalizer", "Equalizer bars grown like neurons from the music."},
    {"Laser Harp Strings", "Vertical laser strings that ripple when plucked."},
    {"Grand Singularity Finale", "Gravitational lensing ring bending room light around the focal center."},
};

}  // namespace

const std::vector<zadeduroSpec>& zadeduroSpecs() {
  static const auto* list = [] {
    auto* v = new std::vector<zadeduroSpec>;
    for (int n = 1; n <= 50; ++n) {
      const DemoSource& s = kDemoSources[n - 1];
      v->push_back({format("ad-%02d", n), format("%02d. %s", n, s.name), (n - 1) / 10, s.desc});
    }
    return v;
  }();
  return *list;
}

std::string_view zodiruCategoryName(int catIdx) {
  static constexpr std::string_view names[] = {"Architectural Tectonics", "Elastic & Levitation",
                                               "Portals & Trompe-l'Oeil", "Bio-Mechanical Morphs",
                                               "Elemental & Chrono"};
  if (catIdx < 0 || catIdx >= 5) return {};
  return names[catIdx];
}

const std::array<std::uint32_t, 14>& startupPalette() {
  static const std::array<std::uint32_t, 14> p = {
      paletteColour(18, 20, 27),    paletteColour(14, 15, 21),    paletteColour(28, 31, 42),
      paletteColour(38, 42, 57),    paletteColour(48, 53, 72),    paletteColour(236, 238, 246),
      paletteColour(140, 146, 168), paletteColour(124, 92, 255),  paletteColour(150, 124, 255),
      paletteColour(255, 90, 95),   paletteColour(61, 220, 151),  paletteColour(255, 184, 76),
      paletteColour(52, 57, 78),    paletteColour(66, 72, 98),
  };
  return p;
}

double goldenRatio() {
  static const double phi = (1 + std::sqrt(5.0)) / 2;
  return phi;
}

}  // namespace lw
