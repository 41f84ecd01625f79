// The git tests' repository fixture, built into this folder's executables as well.
#include "../git/GitRepository.cpp"
