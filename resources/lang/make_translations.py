#!/usr/bin/env python3
"""Writes the program's translations from its reference file.

TRV_ORIGINAL.SPK is the reference file the program writes when started with "-co" (every
untranslated text of its window, by component). This script reads it record by record and
writes, with the same groups in the same order:
  TRV_0000040C.SPK  French, every text translated from the table FRENCH below;
  TRV_00000409.SPK  English, the reference texts themselves, so that the user can switch back.
Every part is marked as translated (bit 0x20). A text missing from the table stops the script,
so a new text of the program is never left out silently.

After a change of the program's texts: run "orvandel -co" (see the README), copy the new
TRV_ORIGINAL.SPK here, add the new texts to FRENCH and run this script from this folder."""
import struct
import sys

import spk

LANG_FRENCH = 0x040C
LANG_ENGLISH = 0x0409

FRENCH = {
    # The window, its panels and menus.
    "Orvandel": "Orvandel",
    "&File": "&Fichier",
    "&Edit": "&Edition",
    "&Conversion": "&Conversion",
    "&View": "&Affichage",
    "&Help": "&Aide",
    "Priority": "Priorité",
    "Log": "Journal",
    "Information": "Informations",
    "Video Preview": "Aperçu vidéo",
    "Add video files": "Ajouter des fichiers vidéo",
    "Settings": "Paramètres",
    "Convert": "Convertir",
    "Cancel": "Annuler",
    "Pause": "Pause",
    "Shutdown when finished": "Éteindre l'ordinateur à la fin",
    "Close on terminate": "Fermer à la fin",
    "Tray icon": "Icône de notification",
    "Open Log file": "Ouvrir le fichier journal",
    "Exit": "Quitter",
    "Idle": "Inactive",
    "Lowest": "La plus basse",
    "Below normal": "Inférieure à la normale",
    "Normal": "Normale",
    "Higher": "Supérieure",
    "Highest": "La plus haute",
    "Time critical": "Temps réel",
    "New Project": "Nouveau projet",
    "Play Audio": "Écouter l'audio",
    "Stop Audio": "Arrêter l'audio",
    "Change settings for this subtitle": "Modifier les réglages de ce sous-titre",
    "Check update": "Rechercher une mise à jour",
    "Online Help": "Aide en ligne",
    "Toggle preview": "Afficher ou masquer l'aperçu",
    "Save Project": "Enregistrer le projet",
    "Load Project": "Ouvrir un projet",
    "Project \"%s\" saved.": "Projet \"%s\" enregistré.",
    "File \"%s\" already exists.": "Le fichier \"%s\" existe déjà.",
    "Do you want to replace it?": "Voulez-vous le remplacer ?",
    "\"%s\" could not be opened.": "\"%s\" n'a pas pu être ouvert.",
    "Add Subtitle Channel": "Ajouter un canal de sous-titres",
    "&Settings": "&Paramètres",
    "About...": "À propos...",
    "Remove video file": "Retirer le fichier vidéo",
    "Move video up": "Monter la vidéo",
    "Move video down": "Descendre la vidéo",
    "Expand/Collapse tree": "Déplier/replier l'arbre",
    "Add Chapter": "Ajouter un chapitre",
    "Remove Chapter": "Retirer le chapitre",
    "Remove Subtitle channel": "Retirer la piste de sous-titres",
    "Edit subtitles": "Modifier les sous-titres",
    "Set Language": "Choisir la langue",
    "General": "Général",
    "Language": "Langue",
    "Chapters": "Chapitres",
    "Menu": "Menu",
    "TV Format": "Format TV",
    "Burning": "Gravure",
    "Subtitles": "Sous-titres",
    "Audio": "Audio",
    "Encoding": "Encodage",
    "Restore": "Restaurer",
    # Busy state, conversion and job end.
    "Copying original files": "Copie des fichiers d'origine",
    "Converting": "Conversion",
    "Building DVD...": "Création du DVD...",
    "Conversion failed - See log for details": "Échec de la conversion - voir le journal pour les détails",
    "Operation complete.": "Opération terminée.",
    "%s, %s remaining": "%s, %s restant",
    "There is not enough free space left on your drive %s": "Il ne reste pas assez d'espace libre sur le lecteur %s",
    "Make sure this drive has at least %s Free.": "Assurez-vous que ce lecteur dispose d'au moins %s libres.",
    "The folder \"%s\" does already exist.": "Le dossier \"%s\" existe déjà.",
    "All the content will be erased.": "Tout son contenu sera effacé.",
    "Are you sure you want to continue?": "Voulez-vous vraiment continuer ?",
    "Preparing \"%s\" for conversion ... ": "Préparation de \"%s\" pour la conversion ... ",
    "At least one file can't be converted.": "Au moins un fichier ne peut pas être converti.",
    "See the log for more details.": "Voir le journal pour plus de détails.",
    "Conversion completed in %s": "Conversion terminée en %s",
    "Conversion failed after %s": "Échec de la conversion après %s",
    "%s - Building DVD, %2.1f%% completed": "%s - Création du DVD, %2.1f%% effectués",
    "Total size in built folder %s, Target size %s, Occupation %.2f%%":
        "Taille totale du dossier créé %s, taille visée %s, occupation %.2f%%",
    "Total size in built folder %s, Target size %s (Overflow %s), Occupation %.2f%%":
        "Taille totale du dossier créé %s, taille visée %s (dépassement %s), occupation %.2f%%",
    "Overwriting folder": "Remplacement du dossier",
    "Conversion in progress, do you want to cancel it?": "Conversion en cours, voulez-vous l'annuler ?",
    "Burning in progress, do you want to cancel it?": "Gravure en cours, voulez-vous l'annuler ?",
    "Copying in progress, do you want to cancel it?": "Copie en cours, voulez-vous l'annuler ?",
    "Aborting burn sequence...": "Arrêt de la gravure...",
    "Encoding frame %d - %.1f fps (%.2fx) - average video bitrate %d kbits/s":
        "Encodage de l'image %d - %.1f i/s (%.2fx) - débit vidéo moyen %d kbits/s",
    "DVD folder: \"%s\"": "Dossier DVD : \"%s\"",
    "Open folder": "Ouvrir le dossier",
    "The operation failed: %s": "L'opération a échoué : %s",
    "The operation failed.": "L'opération a échoué.",
    "The operation was cancelled.": "L'opération a été annulée.",
    "The DVD folder was made but not burned: %s": "Le dossier DVD a été créé mais pas gravé : %s",
    "No DVD writer is available": "Aucun graveur de DVD n'est disponible",
    "Conversion cancelled": "Conversion annulée",
    "Conversion cancelled after %s": "Conversion annulée après %s",
    "Paused": "En pause",
    "The folder %s could not be opened": "Le dossier %s n'a pas pu être ouvert",
    "A chapter must start before the end of its title (%s).":
        "Un chapitre doit commencer avant la fin de son titre (%s).",
    # Log list.
    "When": "Quand",
    "Time when the log entry has been added - most recent first":
        "Heure à laquelle l'entrée a été ajoutée - la plus récente en premier",
    "Description": "Description",
    "Short description of the logged event": "Brève description de l'événement",
    # Preview.
    "Reactivate preview": "Réactiver l'aperçu",
    "Try this if the preview is black": "Essayez ceci si l'aperçu reste noir",
    "Menu page #%d": "Page de menu n°%d",
    "Preview time: %s": "Temps de l'aperçu : %s",
    # Project file.
    "The project could not be saved.": "Le projet n'a pas pu être enregistré.",
    "This file doesn't seem to be a valid %s project file.":
        "Ce fichier ne semble pas être un fichier de projet %s valide.",
    "This project file is too old to be loaded. A more recent project file is needed.":
        "Ce fichier de projet est trop ancien pour être chargé. Un fichier de projet plus récent est nécessaire.",
    "File not found or changed: \"%s\"": "Fichier introuvable ou modifié : \"%s\"",
    "Subtitle file not found or changed: \"%s\"": "Fichier de sous-titres introuvable ou modifié : \"%s\"",
    "At least one file can't be loaded.": "Au moins un fichier ne peut pas être chargé.",
    # Start-up and dialogs.
    "Log file is located in \"%s\"": "Le fichier journal se trouve dans \"%s\"",
    "Critical: Engine failed to load (%s)- cannot continue":
        "Critique : le moteur n'a pas pu être chargé (%s)- impossible de continuer",
    "Select a multimedia file": "Choisissez un fichier multimédia",
    "Select a subtitle file": "Choisissez un fichier de sous-titres",
    "Select a folder containing a video DVD:": "Choisissez un dossier contenant un DVD vidéo :",
    # Project tree.
    "Edit menu title": "Modifier le titre du menu",
    "Type the text that will appear as menu title": "Tapez le texte qui apparaîtra comme titre du menu",
    "Edit menu entry": "Modifier l'entrée du menu",
    "Type the text that will appear in menu": "Tapez le texte qui apparaîtra dans le menu",
    "DVD Default subtitle": "Sous-titre par défaut du DVD",
    "Subtitle font settings": "Réglages de la police des sous-titres",
    "Languages": "Langues",
    "Language of the subtitle stream": "Langue du flux de sous-titres",
    "Styles": "Styles",
    "Rendering style of the subtitle stream": "Style de rendu du flux de sous-titres",
    "Click here to modify, delete, add rendering style":
        "Cliquez ici pour modifier, supprimer, ajouter un style de rendu",
    "Save changes": "Enregistrer les modifications",
    "Excerpt from the subtitle file with the selected codepage:":
        "Extrait du fichier de sous-titres avec la page de codes choisie :",
    "Chapter duration": "Durée des chapitres",
    "Menu background": "Fond du menu",
    "Pictures": "Images",
    "All files": "Tous les fichiers",
    "<DVD Default>": "<Défaut du DVD>",
    "%s[%s] language": "%s[%s] langue",
    "Auto target: Pal 25 Fps, ": "Cible automatique : Pal 25 i/s, ",
    "Auto target: Ntsc 29.97 Fps, ": "Cible automatique : Ntsc 29,97 i/s, ",
    "Number of video segments: %d": "Nombre de segments vidéo : %d",
    "Duration: %s": "Durée : %s",
    "Drag && drop video files to the list or click the add button":
        "Glissez-déposez des fichiers vidéo dans la liste ou cliquez sur le bouton d'ajout",
    "Drag & drop video files to the list or click the add button":
        "Glissez-déposez des fichiers vidéo dans la liste ou cliquez sur le bouton d'ajout",
    "%d video(s), ~ %s - %s on media": "%d vidéo(s), ~ %s - %s sur le support",
    "Menu - \"%s\"": "Menu - \"%s\"",
    "Title : \"%s\"": "Titre : \"%s\"",
    "Background : \"%s\"": "Fond : \"%s\"",
    "Auto start playback": "Lecture automatique",
    "Loop Playback": "Lecture en boucle",
    "Sequential playback": "Lecture à la suite",
    "Title Font : %s, size %d": "Police du titre : %s, taille %d",
    "Items Font : %s, size %d": "Police des entrées : %s, taille %d",
    "%s - (~ %d min.)": "%s - (~ %d min.)",
    "Audio (%d %s)": "Audio (%d %s)",
    "stream": "piste",
    "streams": "pistes",
    "%d Subtitle %s - %d internal, %d external": "%d Sous-titre %s - %d internes, %d externes",
    "Chapter (%d %s)": "Chapitres (%d %s)",
    "entry": "entrée",
    "entries": "entrées",
    "Menu text: \"%s\"": "Texte du menu : \"%s\"",
    "Source Details": "Détails de la source",
    "No internal subtitle stream": "Aucune piste de sous-titres interne",
    "%s, Internal": "%s, interne",
    "%s %s, External %s": "%s %s, externe %s",
    "\"%s\" rendering style": "style de rendu \"%s\"",
    "%d entries": "%d entrées",
    "Index error...": "Erreur d'index...",
    "Aspect ratio: %1.4f (%d:%d)": "Format d'image : %1.4f (%d:%d)",
    "Automatic size: %s": "Taille automatique : %s",
    "Input file type: %s": "Type du fichier d'entrée : %s",
    "Estimated Frame rate: %.2f": "Fréquence d'images estimée : %.2f",
    "Stream count: %d": "Nombre de pistes : %d",
    "(click once on a selected stream to change its Offset)":
        "(cliquez une fois sur une piste sélectionnée pour changer son décalage)",
    "#%d - %s, Offset %d ms": "n°%d - %s, décalage %d ms",
    "Select a file to obtains details": "Choisissez un fichier pour en voir les détails",
    # Time remaining and the logger.
    "hours": "heures",
    "hour": "heure",
    "minutes": "minutes",
    "minute": "minute",
    "seconds": "secondes",
    "second": "seconde",
    "misc": "divers",
    "info": "info",
    "warning": "avertissement",
    "error": "erreur",
    "critical": "critique",
    "********** Report session started **********": "********** Début de la session **********",
    "********** Report session closed ***********": "********** Fin de la session ***********",
    # Update check.
    "Unable to reach the Internet update site (%s)": "Impossible de joindre le site de mise à jour sur Internet (%s)",
    "Newer version (%s) is available on internet": "Une version plus récente (%s) est disponible sur Internet",
    "Update is available.": "Une mise à jour est disponible.",
    "Do you want to open the update site.": "Voulez-vous ouvrir le site de mise à jour ?",
    "Version is up to date": "La version est à jour",
    "Check for update failed, Internet access might be unavailable.":
        "La recherche de mise à jour a échoué, l'accès à Internet est peut-être indisponible.",
    "Your version is up to date.": "Votre version est à jour.",
    "Project title": "Titre du projet",
    # The update question.
    "Check for update": "Recherche de mise à jour",
    "Yes": "Oui",
    "No": "Non",
    "Do not ask again": "Ne plus demander",
    "Do you allow %s to connect to the internet to search for an update?":
        "Autorisez-vous %s à se connecter à Internet pour rechercher une mise à jour ?",
    "My DVD": "Mon DVD",
}


def lines_of(body):
    text = body.decode("utf-8")
    return text.split("\r\n")[:-1] if text else []


def translate(text, table):
    if text not in table:
        sys.exit("no translation for %r" % text)
    return table[text]


def header(recs, lang_id, name1, name2, name3, info):
    def text(s):
        return s.encode("utf-8")

    out = [
        (0, struct.pack("<I", (4 << 16) | lang_id)),
        (1, text(name1)),
        (2, text(name2)),
        (3, text(name3)),
        (4, text("".join(line + "\r\n" for line in info))),
        (5, b""),
    ]
    for rtype, body in recs[6:spk.HEADER_COUNT]:
        if rtype == 0x201:
            body = text("%08X" % lang_id)
        elif rtype == 0x202:
            body = b""  # no font name: the interface keeps its fonts
        out.append((rtype, body))
    return out


def groups_out(recs, table):
    out = []
    for name, flags, parts in spk.groups(recs):
        out += [name, flags]
        for rtype, body in parts:
            if rtype <= 0 or not body:
                out.append((rtype, body))
            elif (rtype & 0xF) == 3:
                items = [translate(t, table) for t in lines_of(body)]
                out.append((rtype | spk.TRANSLATED, "".join(t + "\r\n" for t in items).encode("utf-8")))
            else:
                out.append((rtype | spk.TRANSLATED, translate(body.decode("utf-8"), table).encode("utf-8")))
    return out


def main():
    recs = spk.read_records("TRV_ORIGINAL.SPK")
    french = header(recs, LANG_FRENCH, "Français", "Français", "Français (France)",
                    ["Traduction française de la fenêtre principale."])
    spk.write_records("TRV_0000040C.SPK", french + groups_out(recs, FRENCH))
    identity = {}
    for _, _, parts in spk.groups(recs):
        for rtype, body in parts:
            if rtype > 0 and body:
                for t in (lines_of(body) if (rtype & 0xF) == 3 else [body.decode("utf-8")]):
                    identity[t] = t
    english = header(recs, LANG_ENGLISH, "English", "English", "English (United States)",
                     ["The program's own English texts."])
    spk.write_records("TRV_00000409.SPK", english + groups_out(recs, identity))


if __name__ == "__main__":
    main()
