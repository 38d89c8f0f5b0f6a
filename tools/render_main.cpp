// Placeholder until the command-line renderer lands.
int main() { return 0; }
