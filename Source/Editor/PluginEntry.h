#pragma once

namespace brewlinger
{

// Gives every processor this program creates the Brewlinger window as its editor. The plug-in's
// entry point calls it; so does a program that builds processors itself and opens their windows.
void useBrewlingerEditor() noexcept;

} // namespace brewlinger
