// Writes the demo tune of each format into the current folder.

#include "fixtures/temp_folder.h"

int main() {}
