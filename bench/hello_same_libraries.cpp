// The start-up bench's anchor for a headless run: a program that does nothing, linked to the
// shared libraries Kelmar's own program is linked to, SDL's left out.

int main() {
  return 0;
}
