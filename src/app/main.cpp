// Process entry. The window, the main loop and the command line arrive with the process shell.
int main() { return 0; }
