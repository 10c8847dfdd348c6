/* Sorting 1M pseudo-random integers with a recursive quicksort (insertion sort for short
 * runs), three times over fresh data. */
#include "print.h"

#define COUNT (1u << 20)
static int g_values[COUNT];

static void insertion(int* v, int n) {
  for (int i = 1; i < n; ++i) {
    const int x = v[i];
    int j = i - 1;
    while (j >= 0 && v[j] > x) {
      v[j + 1] = v[j];
      --j;
    }
    v[j + 1] = x;
  }
}

static void quicksort(int* v, int n) {
  /* Runs of 16 or fewer elements are left to the insertion sort at the end. */
  while (n > 16) {
    const int pivot = v[n / 2];
    int i = 0, j = n - 1;
    /* After this partition, v[0..j] hold values no greater than pivot, and v[i..n-1] hold values
       no smaller. */
    while (i <= j) {
      while (v[i] < pivot) ++i;
      while (v[j] > pivot) --j;
      if (i <= j) {
        const int t = v[i];
        v[i++] = v[j];
        v[j--] = t;
      }
    }
    /* The smaller side is sorted by recursion and the larger side by the loop, which keeps the
       depth near log2(n); with j+1 = 300 and n-i = 700, the call takes the 300. */
    if (j + 1 < n - i) {
      quicksort(v, j + 1);
      v += i;
      n -= i;
    } else {
      quicksort(v + i, n - i);
      n = j + 1;
    }
  }
  insertion(v, n);
}

int main(void) {
  unsigned seed = 777, check = 0;
  for (int round = 0; round < 3; ++round) {
    for (unsigned i = 0; i < COUNT; ++i) {
      seed = seed * 1103515245u + 12345u;
      /* XOR with the high bits folds them into the low bits, and the cast to int also gives
         negative values. */
      g_values[i] = (int)(seed ^ (seed >> 15));
    }
    quicksort(g_values, (int)COUNT);
    for (unsigned i = 1; i < COUNT; ++i)
      if (g_values[i - 1] > g_values[i]) return 1;
    check = check * 31 + (unsigned)g_values[COUNT / 3] + (unsigned)g_values[COUNT - 1];
  }
  print("sorted ");
  print_hex(check);
  print("\n");
  return 0;
}
