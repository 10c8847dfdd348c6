/* Single-precision matrix product, 256 x 256, four times. */
#include "print.h"

#define N 256
static float g_a[N][N], g_b[N][N], g_c[N][N];

int main(void) {
  unsigned seed = 99;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      seed = seed * 1664525u + 1013904223u;
      /* The top 12 bits of the state give 0..4095, which scales to [0, 1) and is then shifted to
         [-0.5, 0.5). */
      g_a[i][j] = (float)(int)(seed >> 20) * (1.0f / 4096.0f) - 0.5f;
      seed = seed * 1664525u + 1013904223u;
      g_b[i][j] = (float)(int)(seed >> 20) * (1.0f / 4096.0f) - 0.5f;
    }
  float trace = 0.0f;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < N; ++i) {
      for (int j = 0; j < N; ++j) g_c[i][j] = 0.0f;
      /* The i-k-j order makes the inner loop walk rows of g_b and g_c contiguously. */
      for (int k = 0; k < N; ++k) {
        const float a = g_a[i][k];
        for (int j = 0; j < N; ++j) g_c[i][j] += a * g_b[k][j];
      }
    }
    for (int i = 0; i < N; ++i) trace += g_c[i][i];
    /* Bumping one diagonal element of g_a after each round changes the next product, so trace sums
       four different results. */
    g_a[round][round] += 1.0f;
  }
  print("trace ");
  print_fixed(trace, 4);
  print("\n");
  return 0;
}
