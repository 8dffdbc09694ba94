// brewlinger-render: the plug-in's processor on audio files, without a host (see --help).

#include "RenderCommand.h"

int main (int argc, char* argv[])
{
    return brewlinger::cli::runRenderCommand (brewlinger::cli::argumentsOf (argc, argv));
}
