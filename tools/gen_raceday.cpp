// Placeholder until the race-day generator lands.
int main() { return 2; }
