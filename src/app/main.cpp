// Process entry: hands over to the program entry of the application core.
#include "app/win_main.h"

int main() { return WinMain(); }
