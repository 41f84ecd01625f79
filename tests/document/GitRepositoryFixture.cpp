// The git tests' repository maker, shared here rather than copied.
#include "../git/GitRepository.cpp"
