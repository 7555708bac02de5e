// The start-up bench's anchor: a plain C++ hello world, linked to what any C++ program is.

#include <iostream>

int main() {
  std::cout << "hello, world\n";
  return 0;
}
