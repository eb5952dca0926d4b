// Demonstration of the libraries built so far; replaced by the stand-alone application.
#include <cstdio>

int main()
{
    std::puts("Vellatone 7: platform library demonstration");
    return 0;
}
