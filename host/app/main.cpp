#include "app/Run.hpp"

int main(int argc, char** argv) { return tavrix::app::run(argc, argv); }
