package com.quorvy.plumbrix.engine;

import android.app.Activity;
import android.content.ActivityNotFoundException;
import android.content.Intent;
import android.net.Uri;
import android.os.Bundle;
import android.util.Log;
import org.libsdl.app.SDLActivity;

/**
 * The engine's activity: runs the native game (libmain.so) through SDL and opens web pages
 * for it. The game calls its static methods from the game's thread, through JNI.
 */
public class PlumbrixEngineActivity extends SDLActivity {
    static final String TAG = "plumbrix";

    private static volatile PlumbrixEngineActivity current;

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "SDL2_image", "SDL2_mixer", "main"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        current = this;
    }

    @Override
    protected void onDestroy() {
        if (current == this) current = null;
        super.onDestroy();
        // The game keeps its state in process-wide statics: only a new process starts them
        // afresh, so a finished game does not leave its process behind for the next launch.
        if (isFinishing()) System.exit(0);
    }

    /** The activity on screen, or null before it is created and after it is gone. */
    protected static Activity currentActivity() {
        return current;
    }

    /**
     * Opens {@code address} with whatever the device views it with. Only http, https and
     * market addresses are opened; anything else is refused with a log line.
     */
    public static void openURL(String address) {
        if (!OpenableAddress.isOpenable(address)) {
            Log.w(TAG, "not opening '" + address + "': only http, https and market addresses");
            return;
        }
        final Activity activity = current;
        if (activity == null) {
            Log.w(TAG, "no activity to open " + address + " with");
            return;
        }
        final Uri uri = Uri.parse(address);
        activity.runOnUiThread(() -> {
            try {
                activity.startActivity(new Intent(Intent.ACTION_VIEW, uri));
            } catch (ActivityNotFoundException e) {
                Log.w(TAG, "nothing on this device opens " + address);
            }
        });
    }
}
