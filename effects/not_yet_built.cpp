// Scenes still to come draw nothing; each moves to its own file when built.
#include "effects/scenes.h"
#include "effects/word_writer.h"

std::uint8_t* textTarget = nullptr;
void writeNextWord() {}
