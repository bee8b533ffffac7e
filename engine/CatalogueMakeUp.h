#pragma once

// The make-up of the delivered catalogue, derived from its order table and
// the hosted table: which construction each type id belongs to (generic, whole
// hosted card, stage of a hosted sub-instrument) and its family. The catalogue
// grows as module types are built; compareWithCatalogue says what has
// registered and what is still missing.

#include "engine/ModuleRegistry.h"

#include <vector>

enum class CatalogueConstruction
{
    generic,
    wholeHosted,
    stage
};

juce::String getConstructionName (CatalogueConstruction construction);

// Families: the generic prefixes ("osc.", "fx.", ...) and one per hosted
// sub-instrument ("plugin.lumaro", covering its card and its stages).
struct CatalogueFamily
{
    juce::String name;
    CatalogueConstruction construction = CatalogueConstruction::generic; // of generic families; hosted ones mix
    std::vector<juce::String> ids;                                    // in catalogue order
};

// The family of a type id, or an empty string for an id of no known family.
juce::String getCatalogueFamilyName (const juce::String& typeId);

// How a type id of the catalogue is built: "plugin." + a hosted id and the
// song workspace's second card are whole cards, other "plugin." ids stages.
CatalogueConstruction classifyCatalogueId (const juce::String& typeId);

// Types that only the test binaries register.
bool isTestFixtureType (const juce::String& typeId);

// Families of the delivered catalogue: the generic ones in prefix order, then
// the hosted ones in the order of the hosted table. Built once.
const std::vector<CatalogueFamily>& getCatalogueFamilies();

// Number of catalogue types of one construction.
int countCatalogueTypes (CatalogueConstruction construction);

struct CatalogueComparison
{
    struct Family
    {
        const CatalogueFamily* family = nullptr;
        std::vector<juce::String> registered, missing;
    };

    std::vector<Family> families;          // same order as getCatalogueFamilies
    std::vector<juce::String> unexpected;  // registered, not in the catalogue, not test fixtures
    std::vector<juce::String> duplicates;  // registered more than once
    std::vector<juce::String> fixtures;    // test-only types that registered

    int countRegistered (CatalogueConstruction construction) const;
    int countMissing (CatalogueConstruction construction) const;
};

CatalogueComparison compareWithCatalogue (const ModuleRegistry& registry);

// What keeps a registry from being the delivered catalogue, one sentence a
// problem: an unsound descriptor, an id registered twice, a type outside the
// catalogue, a catalogue type that did not register. Empty when it is whole.
std::vector<juce::String> findCatalogueProblems (const ModuleRegistry& registry);
