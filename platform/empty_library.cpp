// Keeps a backend library non-empty while its sources are still to come.
