// SPDX-License-Identifier: Apache-2.0
#include <stdio.h>

// Prints one line to standard output and returns success.
int main(void)
{
	printf("hello, world\n");
	return 0;
}
