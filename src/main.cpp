#include "app/app_main.h"

int main(int argc, char** argv) { return lw::appMain(argc, argv); }
