// Terminal application: program start of norva (app/ui/programstart.cpp).
#include "app/ui/programstart.h"

int main(int argc, char** argv) { return norva::RunNorva(argc, argv); }
