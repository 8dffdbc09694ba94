#!/usr/bin/perl
# Mends the plug-in description that JUCE 7's LV2 wrapper writes (dsp.ttl) before a host reads it.
# Safe to run more than once on the same file.
#
# - Scale points: the wrapper writes the values of a choice parameter's labels normalised (0 to 1)
#   while it declares the parameter, and reads patch messages, in plain units (0 to the last
#   index). A host offering those labels would then send the wrong effect. A choice's plain value
#   is its index, so each list of scale points is renumbered 0, 1, 2... in the order JUCE wrote it.
# - Empty URIs: without a maker's website or mail address the wrapper writes `<>`, which a host
#   resolves to the description file itself and shows as the maker's homepage. They are dropped.
# - Class and licence: the wrapper has no setting for either and declares a bare lv2:Plugin.
#
# Usage: fix-lv2-description.pl path/to/dsp.ttl CLASS LICENCE_URI
#   e.g. fix-lv2-description.pl dsp.ttl lv2:DelayPlugin http://spdx.org/licenses/GPL-3.0-or-later
use strict;
use warnings;

my ($path, $class, $licence) = @ARGV;
die "usage: $0 dsp.ttl CLASS LICENCE_URI\n" unless defined $licence;

sub renumber_scale_points
{
    my ($text) = @_;
    $text =~ s{(lv2:scalePoint\s.*?\]\s*\.)}{
        my $points = $1;
        my $index = 0;
        $points =~ s/(rdf:value\s+)[-+0-9.eE]+/$1 . $index++/ge;
        $points;
    }gse;
    return $text;
}

sub drop_empty_uris
{
    my ($text) = @_;
    $text =~ s{\n[ \t]*[\w-]+:[\w-]+[ \t]+<>[ \t]*;}{}g;
    die "$path: an empty URI (<>) is left in a form this script cannot drop\n" if $text =~ /<>/;
    return $text;
}

# The class and the licence belong to the plug-in itself: the block that declares it lv2:Plugin.
sub add_class_and_licence
{
    my ($text) = @_;
    die "no plug-in declared\n" unless $text =~ /\ba lv2:Plugin\b/;
    $text =~ s{\ba lv2:Plugin ;}{a lv2:Plugin , $class ;} unless $text =~ /\Q$class\E/;
    $text =~ s{(\ba lv2:Plugin\b[^\n]*\n)}{$1\tdoap:license <$licence> ;\n} unless $text =~ /doap:license/;
    return $text;
}

local $/;
open (my $in, '<', $path) or die "cannot read $path: $!\n";
my $text = <$in>;
close ($in);

$text = add_class_and_licence (drop_empty_uris (renumber_scale_points ($text)));

open (my $out, '>', "$path.tmp") or die "cannot write $path.tmp: $!\n";
print $out $text;
close ($out) or die "cannot write $path.tmp: $!\n";
rename ("$path.tmp", $path) or die "cannot replace $path: $!\n";
