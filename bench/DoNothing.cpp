// A Win32 program that does nothing: its run is what starting any program costs here, the floor
// under the start-up of pdlhost's empty unpack.
int main() { return 0; }
