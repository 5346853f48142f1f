// The smallest C++ program linked as the door is: the floor of any door's
// resident memory on this host.
#include <string>

int main(int argc, char**) {
    std::string s(static_cast<std::size_t>(argc) * 40, 'x');
    return s.size() == 1 ? 1 : 0;
}
