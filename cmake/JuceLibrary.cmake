# JUCE's modules are compiled exactly once, into brimvale_juce, which every
# library, program, plug-in and test links. All JUCE_* settings live here.

add_library(brimvale_juce STATIC)

target_link_libraries(brimvale_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::BRIMVALE_CODECS)

target_compile_definitions(brimvale_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_FLAC=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_XRANDR=1
        JUCE_USE_XINERAMA=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:brimvale_juce,COMPILE_DEFINITIONS>)

target_include_directories(brimvale_juce SYSTEM
    INTERFACE
        $<TARGET_PROPERTY:brimvale_juce,INCLUDE_DIRECTORIES>)

set_target_properties(brimvale_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    UNITY_BUILD OFF)

# JUCE's own sources are not ours to lint.
target_compile_options(brimvale_juce PRIVATE -w)
