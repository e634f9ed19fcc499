// The volume kernels' constant block (3824 bytes, 239 registers, std140) and the names of its
// registers: the kernels read the block only through these functions. The C++ twin is
// VolumeConstants (src/solver/volume_gl_engine.hpp), filled by its register writers.

layout(std140, binding = 0) uniform VolumeConstants {
  uvec4 gridRegister;        // 0: nx, ny, nz, periodic axis mask
  vec4 spacingRegister;      // 1: spacing x, y, z (m), dt (ns)
  ivec4 countRegister;       // 2: absorber cells, sources (points), CPML flag, sampling word
  vec4 sourceRegisters[32];  // 3 .. 34: four per source
  uvec4 tensorRegister;      // 35: tensor flag, 0, 0, 0
  // 36 .. 43: the dispersion range. Its register 0: whether a model runs, the records of a
  // material class, 0, 0; then each model's own (named in its file, volume_dispersion.glsl).
  uvec4 dispersionRegisters[8];
  uvec4 waveModeRegister;    // 44: wave mode, axis, sheet position (float bits), composite waves
  vec4 waveRegisters[194];   // 45 .. 238
};

// The grid.
ivec3 gridSize() { return ivec3(gridRegister.xyz); }
uint periodicAxisMask() { return gridRegister.w; }
vec3 cellSpacing() { return spacingRegister.xyz; }
float timeStep() { return spacingRegister.w; }

// The absorber.
int absorberCells() { return countRegister.x; }
bool cpmlOn() { return countRegister.z != 0; }

// The current sources; the sampling kernels count their points in the same word.
int sourceCount() { return countRegister.y; }
int samplePointCount() { return countRegister.y; }
// The gather's field (0 electric, else magnetic) and the current work's groups per source.
bool sampleMagnetic() { return countRegister.w != 0; }
uint workGroupsPerSource() { return uint(countRegister.w); }

// The tensor solve, which steps after the electric half.
bool tensorGrid() { return tensorRegister.x != 0u; }

// The dispersion models (volume_dispersion.glsl).
bool dispersionPresent() { return dispersionRegisters[0].x != 0u; }
int materialClassRecords() { return int(dispersionRegisters[0].y); }

// The injected waves.
const uint kNoInjection = 0u;
const uint kSheetInjection = 1u;
const uint kBoxInjection = 2u;
uint injectionMode() { return waveModeRegister.x; }
int injectionAxis() { return int(waveModeRegister.y); }
float sheetPosition() { return uintBitsToFloat(waveModeRegister.z); }
uint compositeWaveCount() { return waveModeRegister.w; }
